#pragma once
// Runs the language server over a pair of file descriptors (the editor's pipe): reads and frames messages,
// hands them to the server, writes its answers. Diagnostics wait only while more input is already there,
// so a burst of edits is checked once, on its last text.

#include "lsp/server.h"

namespace tavrin::lsp {

// Largest message body read; a longer one is skipped and reported.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;

// Until `exit` or the end of input. The exit status: 0 after shutdown, 1 otherwise (the protocol's rule).
int runStdioServer(Server& server, int inFd, int outFd);

}  // namespace tavrin::lsp
