// The front end's resources: the dialog templates "CACHE", "ABOUTBOX",
// "CONFIGURATION", "PLEASEWAIT" and "REMOVEURL", and the icon "CACHE".
#ifndef ZEVRO_FRONTEND_RESOURCES_RESOURCES_H_
#define ZEVRO_FRONTEND_RESOURCES_RESOURCES_H_

#include "frontend/resources/resource_ids.h"
#include "platform/gui/icon.h"

namespace zevro {

// Registers the templates and the icon with the platform layer. Calling it
// again does no harm.
void RegisterZevroResources();

// The icon "CACHE": 32 x 32 pixels in the 16 standard colours.
const IconResource& CacheIcon();

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_RESOURCES_RESOURCES_H_
