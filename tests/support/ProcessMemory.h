#pragma once

#include <QtGlobal>

// The test process's address space now, in bytes (0 where it can't be read): tests
// lower the address-space limit to a little above it to make memory scarce.
qint64 virtualSize();
