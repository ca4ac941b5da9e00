#include "game/ui/text.hpp"

#include "framework/graphics/graphics.hpp"
#include "game/world/res_ids.hpp"

Orvo::Font* FontByResourceName(const std::string& name, Orvo::Font* fallback)
{
    // Only the font ids name a font slot; a sound name or an unknown one
    // leaves the font as it was.
    const int id = GetResourceIdByName(name.c_str());
    if (id < 0 || id >= kFirstSoundResourceId)
        return fallback;
    return *static_cast<Orvo::Font**>(gResourceSlots[id]);
}

void sText::ReadOwnProperties() { font = FontByResourceName(fontName, font); }

void sText::SetAlpha(int alpha) { color = Orvo::Color(color, alpha); }

void sText::CopyTextOf(const sText& from)
{
    text = from.text;
    fontName = from.fontName;
    justification = from.justification;
    lineSpacing = from.lineSpacing;
    color = from.color;
    font = from.font;
}

void sText::Draw(Orvo::Graphics* g)
{
    if (!IsVisible() || text.empty() || font == nullptr)
        return;
    g->SetFont(font);
    g->SetColor(color);
    g->WriteWordWrapped(Orvo::Rect(x, y, width, height), text, lineSpacing, justification);
}
