#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

// What record editing asks of auto-matching, which stands above it: one matching run for a
// record (after saving it, after switching its auto-search on, or by the command that checks
// its matches), with its progress window. Auto-matching plugs itself in at start-up.
using AutoMatchRunHook = std::function<bool(QWidget* owner, int dataClass, qint64 objectId)>;
void SetAutoMatchRunHook(AutoMatchRunHook hook);

// True when the run finished without an error (the caller then refreshes what shows the
// matches; on false it shows the error message); true without auto-matching, which then has
// nothing to store.
bool RunAutoMatchHook(QWidget* owner, int dataClass, qint64 objectId);
