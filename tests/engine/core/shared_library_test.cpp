/*
 * Checks that a SharedLibrary opens its library on a worker or directly in Load, tries its names
 * in order, and leaves an error naming what was missing. The tests open the system maths library
 * and use made-up names for the failing side. BindCos is a prepare step handed to the constructor:
 * an empty string means success, and any other text is an error.
 */
#include "engine/core/shared_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

using ::testing::HasSubstr;

// The maths library is on every system the game runs on, and small.
std::string BindCos(SharedLibrary& lib) {
    double (*cosine)(double) = nullptr;
    if (!lib.Bind(cosine, "cos")) return lib.Error();
    return cosine(0.0) == 1.0 ? "" : "cos(0) is not 1";
}

TEST(SharedLibrary, OpensOnAWorkerAndPreparesBeforeLoadReturns) {
    SharedLibrary lib({"libm.so.6"}, &BindCos);
    lib.StartLoading();
    lib.StartLoading();  // a second start does nothing
    ASSERT_TRUE(lib.Load()) << lib.Error();
    EXPECT_TRUE(lib.IsFinished());
    EXPECT_EQ(lib.Error(), "");
    auto* cosine = reinterpret_cast<double (*)(double)>(lib.Symbol("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(SharedLibrary, LoadWithoutAWorkerOpensHereAndTriesTheNamesInOrder) {
    SharedLibrary lib({"libfletch-no-such-library.so.9", "libm.so.6"});
    ASSERT_TRUE(lib.Load()) << lib.Error();
    EXPECT_NE(lib.Symbol("sin"), nullptr);
    EXPECT_EQ(lib.Symbol("fletch_no_such_symbol"), nullptr);
}

TEST(SharedLibrary, FailuresNameTheLibraryOrTheSymbol) {
    SharedLibrary missing({"libfletch-no-such-library.so.9"});
    EXPECT_FALSE(missing.Load());
    EXPECT_TRUE(missing.IsFinished());
    EXPECT_THAT(missing.Error(), HasSubstr("libfletch-no-such-library.so.9"));
    EXPECT_EQ(missing.Symbol("cos"), nullptr);

    // The library itself opens here, but the prepare step returns Bind's error text, and that is
    // enough for Load to return false.
    SharedLibrary noSymbol({"libm.so.6"}, [](SharedLibrary& lib) {
        void (*f)() = nullptr;
        return lib.Bind(f, "fletch_no_such_symbol") ? std::string() : lib.Error();
    });
    EXPECT_FALSE(noSymbol.Load());
    EXPECT_THAT(noSymbol.Error(), HasSubstr("fletch_no_such_symbol"));
}

}  // namespace
}  // namespace engine
