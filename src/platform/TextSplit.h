#pragma once

// SplitText lives with the other text helpers now; some files still include it by this name.
#include "platform/Text.h"
