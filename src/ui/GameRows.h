#pragma once
#include <functional>
#include <string>

#include "platform/scene/ComponentRegistry.h"

class ObjectTemplate;
class SceneObject;

// Building a screen's rows from the table of games (core/Games.h): each row
// is an instance of a template whose JSON is changed first, so a row reads
// exactly as if it had been written out in the content.
namespace GameRows {

// A live instance of `t` under `parent`, built from its JSON after `patch`
// changed it; null (after the loader's log line) when that JSON is refused.
SceneObject* instantiate(const ObjectTemplate& t, SceneObject* parent, const std::function<void(Json&)>& patch);

// The first component of that type in an object's JSON; a new one when it has none.
Json& component(Json& object, const std::string& type);
// The child of that name in an object's JSON ("a/b" goes down); a new one when missing.
Json& child(Json& object, const std::string& path);

// Centre of item i of n spaced `step` apart around `centre`.
float spread(int i, int n, float step, float centre = 0.0f);

}  // namespace GameRows
