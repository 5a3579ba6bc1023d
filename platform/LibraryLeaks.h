#pragma once
// The leak checker's suppressions for memory system libraries keep for the
// life of the process (platform/LibraryLeaks.cpp). A static library links an
// object only when something refers to it: code that uses such a library
// calls this, which does nothing else.

namespace vellinor {

void KeepLibraryLeakSuppressions();

} // namespace vellinor
