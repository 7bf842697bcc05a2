/*
 * Parses number lists, hex colours and rotations for the codecs declared in FieldCodec.h. Vector
 * and quaternion reads go through readFloats, which fills the caller's buffer and reports how many
 * numbers came, so the quaternion codec can tell three Euler angles from four quaternion parts. A
 * failed read returns false and leaves the field as it was.
 */
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Transform.h"

namespace fieldcodec_detail {

// `out` needs room for maxN floats. Items before a bad one are already written when this fails, so
// callers pass a scratch array; `got` is set on success only.
bool readFloats(const Json& j, float* out, int minN, int maxN, int& got, std::string& err) {
  if (!j.is_array() || static_cast<int>(j.size()) < minN || static_cast<int>(j.size()) > maxN) {
    err = minN == maxN ? "expected a list of " + std::to_string(minN) + " numbers"
                       : "expected a list of " + std::to_string(minN) + " to " + std::to_string(maxN) +
                             " numbers";
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) {
      err = "item " + std::to_string(i) + " is not a number";
      return false;
    }
    std::string e;
    if (!readNumber(out[i], j[i], e)) {
      err = "item " + std::to_string(i) + ": " + e;
      return false;
    }
  }
  got = static_cast<int>(j.size());
  return true;
}

bool readHexColor(const std::string& s, glm::vec4& out) {
  std::string h = s;
  if (!h.empty() && h[0] == '#') h = h.substr(1);
  if (h.size() != 6 && h.size() != 8) return false;
  for (char c : h)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  // The digit check above keeps stoi from throwing. "#ff8000" gives 255, 128 and 0, so about (1,
  // 0.502, 0) with alpha 1.
  auto byte = [&](int i) { return std::stoi(h.substr(i, 2), nullptr, 16) / 255.0f; };
  out = glm::vec4(byte(0), byte(2), byte(4), h.size() == 8 ? byte(6) : 1.0f);
  return true;
}

}  // namespace fieldcodec_detail

bool FieldCodec<glm::quat>::read(glm::quat& out, const Json& j, const FieldReadContext&,
                                 std::string& err) {
  float f[4] = {0, 0, 0, 0};
  int got = 0;
  if (!fieldcodec_detail::readFloats(j, f, 3, 4, got, err)) return false;
  // glm's constructor takes w first while the list has it last, hence f[3] in front.
  if (got == 4)
    out = glm::normalize(glm::quat(f[3], f[0], f[1], f[2]));
  else
    out = Transform::eulerToQuat({f[0], f[1], f[2]});
  return true;
}

// Copies keep the exact quaternion ([x, y, z, w]); content writes Euler degrees.
Json FieldCodec<glm::quat>::write(const glm::quat& v, const FieldWriteContext&) {
  return Json::array({v.x, v.y, v.z, v.w});
}
