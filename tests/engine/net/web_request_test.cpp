#include "engine/net/web_request.h"

#include "engine/net/url_opener.h"
#include "tests/support/local_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace engine {
namespace {

using testing_net::LocalHttpServer;
using Clock = std::chrono::steady_clock;

// Polls like a frame loop does (never blocking) until the request ends or `limit` passes;
// returns the number of polls.
int PollUntilDone(WebRequest& r, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    int polls = 0;
    while (!r.IsDone() && Clock::now() < end) {
        ++polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return polls;
}

TEST(WebRequest, AnAnsweringServerEndsWithoutError) {
    LocalHttpServer server(LocalHttpServer::Mode::Answer, 204);
    auto r = WebRequest::Get(server.Url("/generate_204"), 5.0f);
    // Started, not waited for: it runs until polled (a poll may already end it: the local
    // server answers at once).
    EXPECT_EQ(WebRequest::RunningCount(), 1);
    PollUntilDone(*r, std::chrono::seconds(5));
    ASSERT_TRUE(r->IsDone());
    EXPECT_EQ(r->Error(), "");
    EXPECT_EQ(r->ResponseCode(), 204);
    EXPECT_EQ(WebRequest::RunningCount(), 0);
}

TEST(WebRequest, FailuresEndWithAnErrorText) {
    struct Case {
        const char* what;
        std::string url;
        int status;
    };
    LocalHttpServer notFound(LocalHttpServer::Mode::Answer, 404);
    const Case cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/", 0},
        {"HTTP error status", notFound.Url("/"), 404},
        {"not a web address", "file:///etc/passwd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = WebRequest::Get(c.url, 5.0f);
        PollUntilDone(*r, std::chrono::seconds(5));
        ASSERT_TRUE(r->IsDone());
        EXPECT_NE(r->Error(), "");
        if (c.status) EXPECT_EQ(r->ResponseCode(), c.status);
    }
}

TEST(WebRequest, AHangingServerNeverBlocksAPollAndTimesOut) {
    LocalHttpServer server(LocalHttpServer::Mode::Hang);
    auto r = WebRequest::Get(server.Url("/"), 2.0f);
    const auto t0 = Clock::now();
    // Each poll returns at once although the server never answers (a poll that waited would
    // take the whole 2 s; the bound leaves room for a loaded or sanitised run).
    for (int i = 0; i < 20; ++i) {
        const auto p0 = Clock::now();
        EXPECT_FALSE(r->IsDone());
        EXPECT_LT(Clock::now() - p0, std::chrono::milliseconds(500));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PollUntilDone(*r, std::chrono::seconds(5));
    ASSERT_TRUE(r->IsDone());
    EXPECT_NE(r->Error(), "");  // the time-out is an error, not a success
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(1900));
}

TEST(WebRequest, DroppingARunningRequestStopsIt) {
    LocalHttpServer server(LocalHttpServer::Mode::Hang);
    {
        auto r = WebRequest::Get(server.Url("/"), 10.0f);
        EXPECT_FALSE(r->IsDone());
        EXPECT_EQ(WebRequest::RunningCount(), 1);
    }
    EXPECT_EQ(WebRequest::RunningCount(), 0);
}

TEST(UrlOpener, OnlyWebAndStoreLinksAreOpened) {
    UrlOpener::SetHeadless(true);
    UrlOpener::ResetCounters();
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org/terms", true},
        {"market://details?id=org.fletchgame.fletch", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {"", false},
    };
    int opened = 0;
    for (const auto& [url, allowed] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(UrlOpener::Open(url), allowed);
        if (allowed) {
            ++opened;
            EXPECT_EQ(UrlOpener::LastOpened(), url);
        }
    }
    EXPECT_EQ(UrlOpener::OpenCount(), opened);
}

}  // namespace
}  // namespace engine
