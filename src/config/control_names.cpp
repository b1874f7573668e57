#include "config/control_names.h"

ControlNameText ControlName(std::int32_t /*controlId*/) { return ControlNameText{"b~ERROR~w"}; }
