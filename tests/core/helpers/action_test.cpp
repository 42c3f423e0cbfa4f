/*
 * Exercises Action, an ordered list of callbacks that may be changed while it is being invoked.
 * Handlers are removed by the handle that Add returned, by the object they were added for, or by a
 * Subscription going out of scope. Most tests record calls in a list and compare it whole, which
 * checks order and number together. The central rule is that a removal takes effect within the
 * running pass, while an addition waits for the next one.
 */
#include "core/helpers/action.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fletch {
namespace {

using Calls = std::vector<std::string>;

TEST(ActionTest, HandlersRunInOrderWithTheArguments) {
    Action<int, const std::string&> action;
    Calls calls;
    action.Add([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    action.Add([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    action.Invoke(7, "x");
    // The call operator does the same as Invoke, and both pass the arguments to the handlers in
    // the order they were added.
    action(8, "y");
    EXPECT_EQ(calls, (Calls{"a7x", "b7x", "a8y", "b8y"}));
}

TEST(ActionTest, RemoveByHandleRemovesOnlyThatHandler) {
    Action<> action;
    Calls calls;
    const ActionHandle a = action.Add([&] { calls.push_back("a"); });
    action.Add([&] { calls.push_back("b"); });
    EXPECT_TRUE(action.Remove(a));
    EXPECT_FALSE(action.Remove(a));               // already gone
    EXPECT_FALSE(action.Remove(ActionHandle{}));  // names nothing
    action.Invoke();
    EXPECT_EQ(calls, Calls{"b"});
    EXPECT_EQ(action.Count(), 1u);
    EXPECT_FALSE(action.Contains(a));
}

// Stands for an object that subscribes with a member function. Its address doubles as the token
// for removal, and it holds only a pointer to the list, which must outlive it.
struct Listener {
    Calls* calls;
    std::string name;
    void OnValue(int v) { calls->push_back(name + std::to_string(v)); }
};

TEST(ActionTest, RemoveAllByTokenRemovesEveryHandlerOfThatObject) {
    Action<int> action;
    Calls calls;
    Listener first{&calls, "first"}, second{&calls, "second"};
    action.Add(&first, &Listener::OnValue);
    action.Add(&second, &Listener::OnValue);
    // A lambda can carry a token too. Together with the member function above, that makes the 2
    // handlers which RemoveAll reports; the one of the other listener stays.
    action.Add(&first, [&](int v) { calls.push_back("lambda" + std::to_string(v)); });
    EXPECT_TRUE(action.Contains(&first));
    EXPECT_EQ(action.RemoveAll(&first), 2u);
    EXPECT_FALSE(action.Contains(&first));
    action.Invoke(1);
    EXPECT_EQ(calls, Calls{"second1"});
}

TEST(ActionTest, AHandlerRemovingItselfDoesNotStopTheOthers) {
    Action<> action;
    Calls calls;
    ActionHandle self;
    action.Add([&] { calls.push_back("before"); });
    // The handle exists only after Add has returned, so the lambda captures the variable by
    // reference and reads it when called.
    self = action.Add([&] {
        calls.push_back("self");
        action.Remove(self);
    });
    action.Add([&] { calls.push_back("after"); });
    action.Invoke();
    action.Invoke();
    // Three calls in the first pass and two in the second. "after" appears in both, so removing
    // the running handler did not make the loop skip its neighbour.
    EXPECT_EQ(calls, (Calls{"before", "self", "after", "before", "after"}));
    EXPECT_EQ(action.Count(), 2u);
}

TEST(ActionTest, ASelfRemovingHandlerKeepsItsCapturesAliveForTheRestOfItsCall) {
    // The handler reads its own capture after removing itself; freeing it early would be a
    // use after free (caught by the sanitizer build).
    Action<> action;
    std::string seen;
    ActionHandle h;
    auto text = std::make_shared<std::string>("still here");
    // The handle is captured by reference but the text by value. After the reset below, the
    // handler's own copy is the last owner of the string, so the string lives exactly as long as
    // the handler does.
    h = action.Add([&action, &h, &seen, text] {
        action.Remove(h);
        seen = *text;
    });
    text.reset();
    action.Invoke();
    EXPECT_EQ(seen, "still here");
    EXPECT_TRUE(action.Empty());
}

TEST(ActionTest, AHandlerRemovedEarlierInThePassIsNotCalled) {
    Action<> action;
    Calls calls;
    ActionHandle later;
    action.Add([&] {
        calls.push_back("first");
        // At this moment the second handler is still waiting its turn in the same pass, and it
        // must be skipped even though the pass began with it in the list.
        action.Remove(later);
    });
    later = action.Add([&] { calls.push_back("later"); });
    action.Invoke();
    EXPECT_EQ(calls, Calls{"first"});
}

TEST(ActionTest, AHandlerAddedDuringAPassWaitsForTheNextPass) {
    Action<> action;
    Calls calls;
    bool added = false;
    action.Add([&] {
        calls.push_back("adder");
        // Without the flag the second pass would add another 65 handlers. As it is, "new" is added
        // once, stays silent in the first pass and runs in the second.
        if (!added) {
            added = true;
            // Enough additions to make the list grow while the adder is running.
            for (int i = 0; i < 64; ++i) action.Add([] {});
            action.Add([&] { calls.push_back("new"); });
        }
    });
    action.Invoke();
    EXPECT_EQ(calls, Calls{"adder"});
    action.Invoke();
    EXPECT_EQ(calls, (Calls{"adder", "adder", "new"}));
}

// Clear counts as removing the handlers still to come, so "second" is never called.
TEST(ActionTest, ClearDuringAPassStopsTheRestAndEmptiesTheAction) {
    Action<> action;
    Calls calls;
    action.Add([&] {
        calls.push_back("clearer");
        action.Clear();
    });
    action.Add([&] { calls.push_back("second"); });
    action.Invoke();
    EXPECT_EQ(calls, Calls{"clearer"});
    EXPECT_TRUE(action.Empty());
    action.Invoke();
    EXPECT_EQ(calls, Calls{"clearer"});
}

TEST(ActionTest, NestedInvokeSeesTheCurrentHandlers) {
    Action<int> action;
    Calls calls;
    ActionHandle second;
    action.Add([&](int depth) {
        calls.push_back("a" + std::to_string(depth));
        // The depth stops the recursion: the outer pass is 0 and starts one inner pass with 1. The
        // second handler is removed before that, so it is missing from the inner pass and from the
        // rest of the outer one.
        if (depth == 0) {
            action.Remove(second);
            action.Invoke(1);
        }
    });
    second = action.Add([&](int depth) { calls.push_back("b" + std::to_string(depth)); });
    action.Invoke(0);
    EXPECT_EQ(calls, (Calls{"a0", "a1"}));
    EXPECT_EQ(action.Count(), 1u);
}

// Destruction differs from Clear: the pass already running goes on to "second". The handler list
// must therefore be kept alive by the pass and not only by the Action, and Invoke may not touch
// its own object after a handler returns.
TEST(ActionTest, AHandlerMayDestroyTheActionItIsCalledFrom) {
    auto owner = std::make_unique<Action<>>();
    Calls calls;
    owner->Add([&] {
        calls.push_back("destroyer");
        owner.reset();
    });
    owner->Add([&] { calls.push_back("second"); });
    owner->Invoke();
    EXPECT_EQ(calls, (Calls{"destroyer", "second"}));
    EXPECT_EQ(owner, nullptr);
}

// The counter tells the handlers apart: the first two add 1 and the last adds 10. It runs 1, 2,
// 12, 22.
TEST(ActionTest, SubscriptionRemovesItsHandlerWhenItGoes) {
    Action<> action;
    int calls = 0;
    {
        Subscription s = action.Subscribe([&] { ++calls; });
        EXPECT_TRUE(s.IsActive());
        action.Invoke();
    }
    action.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(action.Empty());

    Subscription moved;
    {
        Subscription s = action.Subscribe([&] { ++calls; });
        // The subscription now belongs to the outer variable. The source is destroyed at the end
        // of the block, yet the next pass still calls the handler.
        moved = std::move(s);  // the moved-from one must not remove it
    }
    action.Invoke();
    EXPECT_EQ(calls, 2);
    moved = action.Subscribe([&] { calls += 10; });  // assigning over removes the old one
    action.Invoke();
    EXPECT_EQ(calls, 12);
    // Release gives up the subscription without removing the handler, so the pass below still adds
    // 10, from 12 to 22.
    moved.Release();
    EXPECT_FALSE(moved.IsActive());
    action.Invoke();
    EXPECT_EQ(calls, 22);
}

// A subscription has to notice both that its handler was removed by other means and that the
// Action itself is gone, because it may live longer than either.
TEST(ActionTest, SubscriptionSeesARemovalThroughTheActionAndMayOutliveIt) {
    Subscription s;
    {
        Action<> action;
        s = action.Subscribe([] {});
        action.Clear();
        EXPECT_FALSE(s.IsActive());
        s = action.Subscribe([] {});
        EXPECT_TRUE(s.IsActive());
    }
    EXPECT_FALSE(s.IsActive());
    s.Reset();  // nothing left to remove; must not touch the dead Action
}

TEST(ActionTest, AThrowingHandlerLeavesTheActionUsable) {
    Action<> action;
    Calls calls;
    ActionHandle thrower = action.Add([&] {
        calls.push_back("thrower");
        throw std::runtime_error("boom");
    });
    action.Add([&] { calls.push_back("second"); });
    // The exception reaches the caller and ends the pass, so "second" was not called here; its
    // single entry in the list comes from the next pass.
    EXPECT_THROW(action.Invoke(), std::runtime_error);
    // The pass is over: a removal takes effect at once and the next pass runs normally.
    EXPECT_TRUE(action.Remove(thrower));
    action.Invoke();
    EXPECT_EQ(calls, (Calls{"thrower", "second"}));
}

// An empty function or a null object could only fail when invoked, so Add refuses both at once. It
// returns a handle that tests as false and leaves the list unchanged.
TEST(ActionTest, EmptyHandlersAreRefused) {
    Action<> action;
    EXPECT_FALSE(action.Add(std::function<void()>{}));
    Listener* none = nullptr;
    Action<int> withArg;
    EXPECT_FALSE(withArg.Add(none, &Listener::OnValue));
    EXPECT_TRUE(action.Empty());
    EXPECT_TRUE(withArg.Empty());
}

}  // namespace
}  // namespace fletch
