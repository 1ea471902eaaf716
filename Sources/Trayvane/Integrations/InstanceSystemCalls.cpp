/*
 * Keeps each replaceable call in a function-local static, so it starts as the system's own on
 * first use and a replacement lasts until `restore` assigns the system's back.
 */
#include "Trayvane/Integrations/InstanceSystemCalls.h"

#include <sys/file.h>
#include <sys/stat.h>

namespace pellacor::app {

InstanceSystemCalls::Mkdir& InstanceSystemCalls::mkdirCall() {
    static Mkdir call = ::mkdir;
    return call;
}

InstanceSystemCalls::Flock& InstanceSystemCalls::flockCall() {
    static Flock call = ::flock;
    return call;
}

InstanceSystemCalls::Bind& InstanceSystemCalls::bindCall() {
    static Bind call = ::bind;
    return call;
}

void InstanceSystemCalls::restore() {
    mkdirCall() = ::mkdir;
    flockCall() = ::flock;
    bindCall() = ::bind;
}

} // namespace pellacor::app
