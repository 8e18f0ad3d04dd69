// The readers of the world, the scene file around it and the small records
// beside it, and of the few plain values that tests read on their own.

#include "tarquen_scene_descriptor/io/read.hpp"

#include "readers.hpp"
#include "scene_form.hpp"

#include "tarquen_scene_descriptor/tsdx.hpp"
#include "tarquen_scene_descriptor/world.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::io {

TsdX read_scene_file(std::string_view bytes, Format format) {
    TsdX file;
    if (shaped_like_tsdx(bytes, format)) {
        file = read<TsdX>(bytes, format);
    } else {
        file.tsd = read<World>(bytes, format);
    }
    return file;
}

TSD_WORLD_RECORDS(TSD_READER_HERE)

#define TSD_PLAIN_READER(T)                         \
    template T read_json<T>(std::string_view text); \
    template T read_msgpack<T>(std::string_view bytes);

TSD_PLAIN_READER(bool)
TSD_PLAIN_READER(float)
TSD_PLAIN_READER(std::uint32_t)
TSD_PLAIN_READER(std::string)
TSD_PLAIN_READER(std::vector<float>)
TSD_PLAIN_READER(Eigen::Vector3f)
TSD_PLAIN_READER(Eigen::Quaternionf)

}  // namespace tarquen_scene_descriptor::io
