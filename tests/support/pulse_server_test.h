#pragma once
// A test suite against one private sound server (see PulseServer) with a
// 440 Hz sine source: started before the suite's first test, stopped after
// its last. A suite that needs more sources calls StartServer with them from
// its own SetUpTestSuite. A test's SetUp asserts Server() first, so a server
// that could not start fails every test with the reason.

#include "support/pulse_server.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace zvtest {

class PulseServerTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { StartServer(); }
    static void StartServer(const std::function<void(PulseServer&)>& addSources = {})
    {
        try {
            s_server = std::make_unique<PulseServer>();
            s_server->addSineSource(440);
            if (addSources)
                addSources(*s_server);
        } catch (const std::exception& e) {
            s_server.reset();
            s_startError = e.what();
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

protected:
    static PulseServer* Server() { return s_server.get(); }
    static const std::string& StartError() { return s_startError; }

private:
    static inline std::unique_ptr<PulseServer> s_server;
    static inline std::string s_startError;
};

} // namespace zvtest
