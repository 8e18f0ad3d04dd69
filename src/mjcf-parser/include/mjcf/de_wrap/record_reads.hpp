/*
 * Routes reads of the listed records to shared code at link time: a call such as
 * `read_record<Body>` becomes an external reference instead of a local copy of the template.
 * Nested records take the same route, since `Value<R>::from_element` calls `read_record<R>` for a
 * child element. The declarations have to be seen before the first use that would instantiate a
 * listed reader. A record that is not listed is still instantiated in each unit that reads it.
 */
#pragma once

// The readers of the larger records are instantiated once each, in units of
// their own in the library (`src/de_wrap/read_*.cpp`), so that no single unit
// compiles the read of the whole document. A unit that sees these
// declarations calls those readers instead of instantiating them again.

#include "mjcf/de_wrap/reader.hpp"
#include "mjcf/model/mujoco.hpp"

#include <pugixml.hpp>

namespace mjcf::de_wrap {

// Needs one matching explicit instantiation, the same text without `extern`, in a linked unit;
// otherwise a caller can fail to link with an undefined symbol. Dropping a line only brings the
// local instantiation back.
extern template WorldBody Reader::read_record<WorldBody>(pugi::xml_node element);
extern template Body Reader::read_record<Body>(pugi::xml_node element);
extern template Geom Reader::read_record<Geom>(pugi::xml_node element);
extern template Joint Reader::read_record<Joint>(pugi::xml_node element);
extern template Site Reader::read_record<Site>(pugi::xml_node element);
extern template Camera Reader::read_record<Camera>(pugi::xml_node element);
extern template Light Reader::read_record<Light>(pugi::xml_node element);
extern template Asset Reader::read_record<Asset>(pugi::xml_node element);
extern template Mesh Reader::read_record<Mesh>(pugi::xml_node element);
extern template Material Reader::read_record<Material>(pugi::xml_node element);
extern template DefaultClass Reader::read_record<DefaultClass>(pugi::xml_node element);
// Actuator keeps its children as a variant, so a `<motor>` child goes through `read_alternative`
// to `read_record<Motor>`. The nine readers after this one, General to IntVelocity, cover the
// alternatives of that variant; a new kind there belongs here too.
extern template Actuator Reader::read_record<Actuator>(pugi::xml_node element);
extern template General Reader::read_record<General>(pugi::xml_node element);
extern template Motor Reader::read_record<Motor>(pugi::xml_node element);
extern template Position Reader::read_record<Position>(pugi::xml_node element);
extern template Velocity Reader::read_record<Velocity>(pugi::xml_node element);
extern template Adhesion Reader::read_record<Adhesion>(pugi::xml_node element);
extern template Muscle Reader::read_record<Muscle>(pugi::xml_node element);
extern template Cylinder Reader::read_record<Cylinder>(pugi::xml_node element);
extern template Damper Reader::read_record<Damper>(pugi::xml_node element);
extern template IntVelocity Reader::read_record<IntVelocity>(pugi::xml_node element);
extern template Tendon Reader::read_record<Tendon>(pugi::xml_node element);
extern template TendonAttrs Reader::read_record<TendonAttrs>(pugi::xml_node element);
extern template EqualitySet Reader::read_record<EqualitySet>(pugi::xml_node element);
extern template Equality Reader::read_record<Equality>(pugi::xml_node element);
extern template Visual Reader::read_record<Visual>(pugi::xml_node element);
extern template SensorSet Reader::read_record<SensorSet>(pugi::xml_node element);
extern template SensorSite Reader::read_record<SensorSite>(pugi::xml_node element);
extern template SensorJoint Reader::read_record<SensorJoint>(pugi::xml_node element);
extern template SensorTendon Reader::read_record<SensorTendon>(pugi::xml_node element);
extern template SensorActuator Reader::read_record<SensorActuator>(pugi::xml_node element);
extern template SensorBody Reader::read_record<SensorBody>(pugi::xml_node element);
extern template SensorFrame Reader::read_record<SensorFrame>(pugi::xml_node element);
extern template SensorGeom Reader::read_record<SensorGeom>(pugi::xml_node element);
extern template SensorContact Reader::read_record<SensorContact>(pugi::xml_node element);
extern template SensorLidar Reader::read_record<SensorLidar>(pugi::xml_node element);

}  // namespace mjcf::de_wrap
