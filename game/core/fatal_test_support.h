#pragma once

// How the game's tests take the fatal path: the box and the exit are hooked,
// and the exit throws the message instead of ending the process.
#include "core/platform/fatal_exit.h"
#include "core/platform/str.h"

#include <functional>
#include <string>

namespace zandor_interactive::test {

// What a fatal error throws in tests.
struct FatalErrorRaised
{
    std::string message;
};

// The message of the fatal error the action raises, or "" when it raises none.
inline std::string FatalOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FatalErrorRaised& raised) {
        return raised.message;
    }
    return "";
}

inline std::string& LastFatalMessage()
{
    static std::string message;
    return message;
}

inline void RecordFatalBox(const QL50::str& message, const QL50::str&)
{
    LastFatalMessage() = message.c_str();
}

inline void ThrowFatalExit(int)
{
    throw FatalErrorRaised{LastFatalMessage()};
}

inline void ThrowOnFatalErrors()
{
    QL50::SetFatalExitHooks(&RecordFatalBox, &ThrowFatalExit);
}

inline void EndOnFatalErrors()
{
    QL50::SetFatalExitHooks(nullptr, nullptr);
}

// The message of the fatal error the call ends with, or "" when it returns.
template <class Call> std::string FatalMessageOf(Call&& call)
{
    try {
        call();
    } catch (const FatalErrorRaised& raised) {
        return raised.message;
    }
    return std::string();
}

} // namespace zandor_interactive::test
