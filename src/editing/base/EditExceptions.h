#pragma once

#include "platform/Exceptions.h"

// The edit exceptions of the openness-level repository and the detail lists
// (EDuplicateDataError, EInvalidData, EEditDenied, EGenerateIdError) are the platform's; these
// are record editing's own.

// A take-over or a give-back of a record's rights failed.
DV_DECLARE_EXCEPTION(EChangeRightError, Exception)
// A record without an agent: GetObjectAgentId.
DV_DECLARE_EXCEPTION(EAgentUnknown, Exception)

namespace EditForm {
// The object edit window's refusal, distinct from the openness levels' EEditDenied: each is
// caught by its own users.
DV_DECLARE_EXCEPTION(EEditDenied, Exception)
} // namespace EditForm
