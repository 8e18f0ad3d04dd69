/*
 * Looks a field up by exact name in a linear scan, ignoring its value.
 */
#include <vorrik_log/facade/event.hpp>

namespace vorrik_log::facade {

bool Event::has_field(std::string_view name) const {
    for (const Field& field : fields) {
        if (field.name == name) return true;
    }
    return false;
}

}  // namespace vorrik_log::facade
