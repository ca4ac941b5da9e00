// A test application on the headless backend that the game's layers below
// the screens use while it lives: it publishes its game services, as the
// game application does.
#pragma once

#include "game/screens/app_services.hpp"
#include "tests/framework/app/shell_test_support.hpp"

namespace TestSupport {

class GameTestApp : public ShellTest::TestApp {
public:
    using ShellTest::TestApp::TestApp;

    Orvo::AppGameServices services{*this};
};

}  // namespace TestSupport
