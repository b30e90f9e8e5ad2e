#pragma once

// How a user may edit a record: not at all (its card opens instead), as he stands, or only after
// taking its rights over.
enum class TEditAccess { None, Direct, TakeOver };
