#include "ConversionEngine/EngineTypes.h"
