#include "qorvanexmlnamespace.h"
