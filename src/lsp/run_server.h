// The language server on two descriptors: its whole life, from the first
// message to the exit notification.
#ifndef LSP_RUN_SERVER_H_
#define LSP_RUN_SERVER_H_

namespace thicket::lsp {

// Reads messages from in and writes to out until the exit notification, the
// end of the input, a header that cannot be read or a failed write; returns
// the exit status: 0 after shutdown and exit, else 1.
int runLanguageServer(int in, int out);

}  // namespace thicket::lsp

#endif  // LSP_RUN_SERVER_H_
