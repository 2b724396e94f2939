#include "platform/cf/CoreFoundation.h"
