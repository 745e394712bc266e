#include "qorvanexmlgrouping.h"
