#pragma once
// The type library "Tavrelle" 1.0: its five type descriptions and the member tables of the two
// dual interfaces.
#include "platform/automation/class_factory.h"
#include "platform/automation/type_info.h"

namespace tavrelle::component {

const TypeLibDesc& type_library();
const InterfaceDesc& nelvo_date_interface();
const InterfaceDesc& nelvo_calendar_interface();
const InterfaceDesc& cls_empty_interface();
const CoclassDesc& nelvo_date_class();
const CoclassDesc& nelvo_calendar_class();
// Version data of the library.
const VersionInfo& version_info();

}  // namespace tavrelle::component
