/*
 * Answers run-time type questions by walking the chain of base-class records, and finds records by
 * name in one table for the whole program. Registrars fill that table as they are constructed, and
 * FromName reads it under the same mutex.
 */
#include "platform/mfc/mfc_object.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct ClassTable {
    std::mutex mutex;
    std::map<std::string, const CRuntimeClass*> byName;
};

// Built on first use, so registrars in any translation unit may run in any order.
ClassTable& Table() {
    static ClassTable table;
    return table;
}

}  // namespace

// The root of every chain: its null base pointer is what ends the walk in IsDerivedFrom.
const CRuntimeClass CObject::classCObject = {"CObject", static_cast<std::int32_t>(sizeof(CObject)),
                                             0xFFFFu, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CObject::IsKindOf(const CRuntimeClass* record) const {
    return GetRuntimeClass()->IsDerivedFrom(record);
}

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

// Compares record addresses, not names, and starts at this class, so a class counts as derived
// from itself.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    if (base == nullptr) return false;
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
        if (c == base) return true;
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className) {
    if (className == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(Table().mutex);
    auto it = Table().byName.find(className);
    return it == Table().byName.end() ? nullptr : it->second;
}

CRuntimeClassRegistrar::CRuntimeClassRegistrar(const CRuntimeClass* record) {
    if (record == nullptr || record->m_lpszClassName == nullptr) return;
    std::lock_guard<std::mutex> lock(Table().mutex);
    // emplace keeps the first record when a name is registered twice.
    Table().byName.emplace(record->m_lpszClassName, record);
}
