// What a world and a scenario hold: the bytes in use in the pools of the classes they are
// made of, and the process's peak resident memory.
#pragma once

#include <sys/resource.h>

#include <cstdint>

#include "engine/class_pool.h"
#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"
#include "engine/sys_timer.h"

// Bytes of the blocks in use in the pools of the classes a world is made of.
inline int64_t EnginePoolBytes() {
    ClassPool* pools[] = {&SimWorld::Pool(),    &SysTmrsrv::Pool(),
                          &SysTimer::Pool(),    &SimLan::Pool(),
                          &Node::Pool(),        &Pdu::Pool(),
                          &RstBridge::Pool(),   &RstPort::Pool(),
                          &RstPortLive::Pool(), &RstBridge::PortRecords::Pool()};
    int64_t bytes = 0;
    for (ClassPool* p : pools) bytes += p->InUse() * static_cast<int64_t>(p->ObjectSize());
    return bytes;
}

// The largest resident size the process has had, in MB (a high-water mark: run one case per
// process to read it for that case).
inline double PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
