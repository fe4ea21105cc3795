#include "driver/start_run.h"

#include "core/records.h"
#include "format/member_header.h"
#include "ops/rewrite.h"
#include "platform/lookup_cache.h"

void startRun() {
    resetRecords();
    resetMemberHeaders();
    resetRewrite();
    platform::keepLookups(true);  // what is learnt of directories holds for the run
}
