/*
 * Holds one process-wide account pointer without owning it; installing nullptr clears it.
 */
#include "menus/MenuAccount.h"

namespace menus {

namespace {
MenuAccount* installed = nullptr;
}

MenuAccount* MenuAccount::Current() { return installed; }
void MenuAccount::Install(MenuAccount* account) { installed = account; }

}  // namespace menus
