#include "editing/EditorServices.h"

namespace {

EditorServices* installed = nullptr;

}  // namespace

EditorServices* CurrentEditorServices() {
  return installed;
}

EditorServices* InstallEditorServices(EditorServices* services) {
  EditorServices* previous = installed;
  installed = services;
  return previous;
}

std::unique_ptr<EditorServices::DeviceCommandScope> HoldEditorDeviceCommand(
    QWidget* origin, EditorServices::OriginInput input) {
  return installed ? installed->HoldDeviceCommand(origin, input) : nullptr;
}
