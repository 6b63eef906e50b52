#include "FeedingFixture.h"

MUNCH_REGISTER_DERIVED(ProbeEnhancement, Enhancement);
