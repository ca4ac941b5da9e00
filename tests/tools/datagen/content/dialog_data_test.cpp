/*
 * Pins down the generated dialog content at two levels: single pixels of the drawn panel and check
 * box, and the object trees behind the dialogs. The tree test fills a writer and the file store in
 * ctx with one call, then opens the written database from a temporary folder. Objects, texts and
 * the image table are read back through the game's own types and lookups. Those reads need the
 * database open, so closing it comes last.
 */
#include "tools/datagen/content/dialog_data.hpp"

#include <gtest/gtest.h>

#include <typeinfo>

#include "game/ui/dtm_database.hpp"
#include "game/ui/edit_box.hpp"
#include "game/ui/list_box.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/object.hpp"
#include "game/ui/object_bar.hpp"
#include "game/ui/text.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tools/datagen/datagen_test_support.hpp"

namespace {

TEST(DataGenDialogs, PanelAndCheckBoxPixelsAreExact)
{
    // Pixels are stored row by row, so an index is row * width + column, and 10 by 8 gives 80 of
    // them. The shade drops from 50 at row 2 to 35 at row 5, so a flat fill would fail.
    const std::vector<uint32_t> panel = DataGen::DrawDialogPanel(10, 8);
    ASSERT_EQ(panel.size(), 80u);
    EXPECT_EQ(panel[0], 0xFFE6E6FAu);           // the rim
    EXPECT_EQ(panel[2 * 10 + 2], 0xFF143778u);  // shade 50 at row 2: (20, 55, 120)
    EXPECT_EQ(panel[5 * 10 + 5], 0xFF142F69u);  // shade 35 at row 5: (20, 47, 105)

    // Two 32-pixel cells lie side by side in a 64-wide image, the unticked one first. Adding 32 to
    // the column reads the same spot in the ticked cell.
    const std::vector<uint32_t> box = DataGen::DrawCheckBoxCells(32);
    ASSERT_EQ(box.size(), 64u * 32u);
    EXPECT_EQ(box[0], 0xFFFAFAFAu);
    EXPECT_EQ(box[16 * 64 + 10], 0xFF1E283Cu);       // inside the empty cell
    EXPECT_EQ(box[20 * 64 + 32 + 12], 0xFF28A03Cu);  // on the tick's left stroke
    EXPECT_EQ(box[20 * 64 + 12], 0xFF1E283Cu);       // the same place unticked
}

TEST(DataGenDialogs, DialogTreesHoldTheObjectsTheDialogsLookFor)
{
    DataGen::GeneratorContext ctx;
    DataGen::DtmWriter writer;
    DataGen::AddDialogTrees(ctx, writer);
    TestSupport::TempDir dir;
    ASSERT_TRUE(DataGenTest::OpenWrittenDatabase(writer, dir));
    const std::pair<const char*, std::vector<DataGenTest::ExpectedObject>> trees[] = {
        {"dlgPlayer", {{"listPlayers", &typeid(sListBox)}, {"btnCreate", &typeid(sObjButton)}}},
        {"dlgName", {{"editName", &typeid(sEditBox)}}},
        {"dlgDublicate", {{"btnOk", &typeid(sObjButton)}}},
        {"dlgDelete", {{"btnYes", &typeid(sObjButton)}, {"btnNo", &typeid(sObjButton)}}},
        {"dlgOptions",
         {{"barSound", &typeid(sObjectBar)},
          {"barMusic", &typeid(sObjectBar)},
          {"btnChkScreen", &typeid(sObjCheckbox)},
          {"btnChkCursor", &typeid(sObjCheckbox)},
          {"btnControls", &typeid(sObjButton)},
          {"btnCredits", &typeid(sObjButton)}}},
        {"dlgCredits", {{"btnOk", &typeid(sObjButton)}}},
        {"dlgControls",
         {{"btnLeft", &typeid(sObjButton)},
          {"btnRight", &typeid(sObjButton)},
          {"btnUp", &typeid(sObjButton)},
          {"btnDown", &typeid(sObjButton)},
          {"btnJump", &typeid(sObjButton)},
          {"btnSlink", &typeid(sObjButton)},
          {"btnWalk", &typeid(sObjButton)},
          {"btnPadLeft", &typeid(sObjButton)},
          {"btnPadWalk", &typeid(sObjButton)}}},
        {"dlgKeyChange", {{"txtKey", &typeid(sText)}, {"btnYes", &typeid(sObjButton)}}},
        {"dlgExit", {{"btnYes", &typeid(sObjButton)}}},
        {"dlgScore",
         {{"txtNum", &typeid(sText)}, {"txtName", &typeid(sText)}, {"txtScore", &typeid(sText)},
          {"btnClear", &typeid(sObjButton)}}},
        {"dlgClearScore", {{"btnYes", &typeid(sObjButton)}}},
        {"dlgGame",
         {{"btnMenu", &typeid(sObjButton)}, {"btnRestart", &typeid(sObjButton)}, {"btnOptions", &typeid(sObjButton)}}},
        {"dlgBuyLevel", {{"txtDlg", &typeid(sText)}}},
    };
    for (const auto& [tree, expects] : trees)
        DataGenTest::ExpectTreeObjects(tree, expects, &typeid(sDialog));
    EXPECT_EQ(GetDtmText("txtCurrKey"), "Key:");
    // The first 8 characters of the stored path are dropped, and the rest must name a file that
    // AddDialogTrees put in ctx under data/ui/.
    for (const DtmImageEntry& image : GetDtmImageTable())
        EXPECT_NE(ctx.files.Find("data/ui/" + image.path.substr(8)), nullptr) << image.path;
    CloseResourceDatabase();
}

}  // namespace
