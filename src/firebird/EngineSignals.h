#pragma once

namespace fb {

// The engine installs its own handlers of SIGINT and SIGTERM (which shut every attachment
// down) with its first attachment, even a failed one. A program that watches the ending
// signals itself calls this first, before its watcher, so that its handlers replace the
// engine's before any signal can meet an attachment under way.
void settleEngineSignalHandlers();

} // namespace fb
