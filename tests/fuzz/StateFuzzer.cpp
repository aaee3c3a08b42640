// libFuzzer target: arbitrary bytes as a saved state of a real effect instance.
#include "StateLoadChecker.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void checkOrAbort (velquor::testing::StateLoadChecker& checker, const void* data, std::size_t size)
{
    const auto failure = checker.check (data, size);
    if (failure.empty())
        return;
    std::fputs (failure.c_str(), stderr);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Lives for the whole run, like a host's instance; never destroyed, so exit order cannot matter.
    static auto* checker = new velquor::testing::StateLoadChecker();

    checkOrAbort (*checker, data, size);

    // The same bytes as the document text of a well-formed block, so mutations reach the XML reader
    // without first having to find the header.
    if (!velquor::testing::StateLoadChecker::hasStateMagic (data, size))
    {
        const auto block = velquor::testing::StateLoadChecker::wrapAsStateBlock (data, size);
        checkOrAbort (*checker, block.getData(), block.getSize());
    }
    return 0;
}
