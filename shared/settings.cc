#include "shared/settings.h"

#include "platform/profile.h"

namespace zevro {

std::string ReadPathSetting(Env& env, const std::string& settings_path, std::string_view key,
                            std::string_view default_value) {
  const std::string whole_default(default_value.substr(0, default_value.find('\0')));
  std::string value =
      GetPrivateProfileString(env, kSettingsSection, key, whole_default, settings_path);
  if (value != whole_default && value.size() > kMaxPathSetting) value.resize(kMaxPathSetting);
  return value;
}

bool ReadOptionSetting(Env& env, const std::string& settings_path, std::string_view key) {
  return GetPrivateProfileInt(env, kSettingsSection, key, 0, settings_path) == 1;
}

}  // namespace zevro
