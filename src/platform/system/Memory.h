#pragma once

#include <QtGlobal>

#include <optional>

// How much more memory the editor can take.
namespace Memory {

// The least of what the machine has available, what the control group it runs in
// still allows and what its address-space limit leaves; nothing when none of these
// can be learned.
std::optional<qint64> available();

} // namespace Memory
