// CObject with run-time class records: each class that asks for it gets a record with its name,
// schema, base class and (for dynamically creatable classes) a factory, and can be created by
// name. Records are constant data, so they exist before any constructor of the program runs.
#pragma once

#include <cstdint>

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    std::int32_t m_nObjectSize;
    std::uint32_t m_wSchema;
    CObject* (*m_pfnCreateObject)();  // null: not dynamically creatable
    const CRuntimeClass* m_pBaseClass;

    // A new object of this class through its default constructor (and the class's own operator
    // new, such as a pool); null when the class is not creatable.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // The record of a dynamically creatable class by its name; null when unknown.
    static const CRuntimeClass* FromName(const char* className);
};

// Adds a record to the by-name table; IMPLEMENT_DYNCREATE and IMPLEMENT_SERIAL make one each.
struct CRuntimeClassRegistrar {
    explicit CRuntimeClassRegistrar(const CRuntimeClass* record);
};

class CObject {
  public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* record) const;

  protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)               \
  public:                                         \
    static const CRuntimeClass class##class_name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define MFC_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, factory)           \
    const CRuntimeClass class_name::class##class_name = {                            \
        #class_name, static_cast<std::int32_t>(sizeof(class_name)), schema, factory, \
        RUNTIME_CLASS(base_name)};                                                   \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    MFC_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFFu, nullptr)

#define MFC_IMPLEMENT_CREATABLE(class_name, base_name, schema)                           \
    CObject* class_name::CreateObject() { return new class_name; }                       \
    MFC_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, &class_name::CreateObject) \
    static const CRuntimeClassRegistrar mfcRegistrar_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNCREATE(class_name, base_name) \
    MFC_IMPLEMENT_CREATABLE(class_name, base_name, 0xFFFFu)

#define IMPLEMENT_SERIAL(class_name, base_name, schema) \
    MFC_IMPLEMENT_CREATABLE(class_name, base_name, schema)
