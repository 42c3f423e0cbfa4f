#include "services/connectivity/network_connection.h"

#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "tests/support/local_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace fletch {
namespace {

using testing_net::LocalHttpServer;
constexpr float kDt = 1.0f / 60;

class NetworkConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::SetDataDir(std::filesystem::path(FLETCH_SOURCE_DIR) / "data");
        RegisterNetworkConnectionTemplate(e);
    }
    void TearDown() override {
        NetworkConnection::SetProbeUrlForTests({});
        Settings::Reset();
    }
    NetworkConnection* Create(const std::string& url) {
        NetworkConnection::SetProbeUrlForTests(url);
        auto* c = e.Instantiate("NetworkConnection")->GetComponent<NetworkConnection>();
        changes.clear();
        if (c) c->OnChangedInternetConnection.Add([this](bool b) { changes.push_back(b); });
        return c;
    }
    // Frames of 1/60 game seconds that take about as long in real time, so the local server
    // has time to answer; returns the longest frame, in milliseconds.
    double Run(float seconds) {
        double longest = 0;
        const int frames = static_cast<int>(seconds / kDt);
        for (int i = 0; i < frames; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            e.Step(kDt);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - t0)
                                            .count());
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return longest;
    }

    engine::Engine e;
    std::vector<bool> changes;
};

TEST_F(NetworkConnectionTest, AStableConnectionIsReportedOnce) {
    LocalHttpServer server(LocalHttpServer::Mode::Answer, 204);
    NetworkConnection* c = Create(server.Url("/"));
    ASSERT_NE(c, nullptr);
    // A local answer may already have come while the object was made (the first probe is
    // tested before the first wait); then the change was raised before this test listened.
    const bool already = c->IsHasConnection();
    Run(3.5f);
    EXPECT_TRUE(c->IsHasConnection());
    EXPECT_EQ(changes, already ? std::vector<bool>{} : std::vector<bool>{true});
    EXPECT_GE(c->ProbeCount(), 3);  // once a second
    EXPECT_GE(server.Requests(), 3);
}

TEST_F(NetworkConnectionTest, ARefusedProbeIsNoConnection) {
    NetworkConnection* c =
        Create("http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/");
    Run(2.5f);
    EXPECT_GE(c->ProbeCount(), 2);
    EXPECT_FALSE(c->IsHasConnection());
    EXPECT_TRUE(changes.empty());  // it never changed
}

// A probe that hangs past its time-out reads as no connection (never as a success), and
// the frames go on meanwhile.
TEST_F(NetworkConnectionTest, AHangingProbeIsNoConnectionAndNeverBlocksAFrame) {
    LocalHttpServer answering(LocalHttpServer::Mode::Answer, 204);
    NetworkConnection* c = Create(answering.Url("/"));
    Run(1.5f);
    ASSERT_TRUE(c->IsHasConnection());
    e.Destroy(&c->GetSceneObject());
    e.Step(kDt);
    LocalHttpServer hanging(LocalHttpServer::Mode::Hang);
    c = Create(hanging.Url("/"));
    const double longest = Run(6.0f);  // the time-out is 5 game seconds
    EXPECT_FALSE(c->IsHasConnection());
    EXPECT_GE(c->ProbeCount(), 1);
    EXPECT_GE(hanging.Requests(), 1);
    EXPECT_LT(longest, 1000.0);  // generous: a blocking probe would take the 5 s time-out
}

TEST_F(NetworkConnectionTest, ASecondMonitorDestroysItselfAndTheFirstKeepsProbing) {
    LocalHttpServer server(LocalHttpServer::Mode::Answer, 204);
    NetworkConnection* first = Create(server.Url("/"));
    engine::SceneObject* second = e.Instantiate("NetworkConnection");
    e.Step(kDt);
    EXPECT_EQ(NetworkConnection::Instance(), first);
    EXPECT_EQ(e.Find("NetworkConnection"), &first->GetSceneObject());
    (void)second;
    Run(2.5f);
    EXPECT_GE(first->ProbeCount(), 2);
    EXPECT_TRUE(first->IsHasConnection());
}

}  // namespace
}  // namespace fletch
