// Shared steps of the generator's tests: writing what a generator step added
// to a UI database into a file and opening it as the game does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/ui/dtm_database.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/dtm_writer.hpp"

namespace DataGenTest {

// Writes the database to "ui.dtm" in the folder and opens it.
inline ::testing::AssertionResult OpenWrittenDatabase(DataGen::DtmWriter& writer, const TestSupport::TempDir& dir)
{
    DataGen::Bytes bytes;
    std::string error;
    if (!writer.Write(bytes, &error))
        return ::testing::AssertionFailure() << "writing the database: " << error;
    dir.Write("ui.dtm", std::string(bytes.begin(), bytes.end()));
    if (!OpenResourceDatabase(dir.File("ui.dtm")))
        return ::testing::AssertionFailure() << "opening the database: " << GetResourceDatabaseError();
    return ::testing::AssertionSuccess();
}

}  // namespace DataGenTest
