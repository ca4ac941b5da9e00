// The UI object factory and the typed property keys: which class a record's
// kind and subtype make, how the keys of each kind are applied, and how
// property values read as numbers and colours.
#pragma once

#include <memory>
#include <string>

#include "framework/base/color.hpp"
#include "game/ui/object.hpp"

// A new object of the class the kind and subtype select, or null for a kind
// that makes none (0 among them: the configuration object is made by the
// tree reader itself).
std::unique_ptr<sObject> CreateObjectByKind(int kind, int subtype);

// Sets the object visible and applies the keys of its kind, in file order;
// the reader calls it once per object, before ReadOwnProperties.
void ApplyObjectProperties(sObject& object);

// "_intX", "_intY", "_intWidth" and "_intHeight" set the object's rectangle;
// true when the property was one of them.
bool ApplyRectKey(sObject& object, const ObjectProperty& property);

// A value read as text-to-number conversion does: leading blanks skipped,
// an optional sign, the digits up to the first other character; anything
// else reads as 0. Integers beyond the int range stop at its ends.
int PropertyInt(const std::string& value);
float PropertyFloat(const std::string& value);
// A position, size or offset in pixels: PropertyInt held to
// +-kMaxObjectCoordinate, so that sums of them stay inside the int range.
constexpr int kMaxObjectCoordinate = 1000000;
int PropertyCoordinate(const std::string& value);
// One decimal integer: red in the low byte, then green, then blue; alpha 255.
Orvo::Color PropertyColor(const std::string& value);
