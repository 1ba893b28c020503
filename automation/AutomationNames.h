// The names under which the automation server is reached on the session
// bus. Clients are written against them: they never change.
#pragma once

namespace ostrel {

inline constexpr char kAutomationBusName[] = "ostrel.application";
inline constexpr char kApplicationPath[] = "/";
inline constexpr char kApplicationInterface[] = "ostrel.Application";
// Created objects are "/objects/<n>", n counting from 1 for the process.
inline constexpr char kObjectsPath[] = "/objects";
inline constexpr char kObjectInterface[] = "ostrel.IOstrel";
inline constexpr char kInvokeMember[] = "Invoke";
inline constexpr char kBadDispatchError[] = "ostrel.Error.BadDispatch";

}  // namespace ostrel
