#pragma once

#include "core/base/ProxyPassword.h"

#include <QString>

class TDM;

// The key of the proxy password: that of the computer's database (its server's key, else
// the disk of the file). It cannot be dev.ini's fixed key, because the password is read
// before dev.ini.
QString ProxyPasswordKey(TDM& dm);
