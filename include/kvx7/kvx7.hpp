// kvx7/kvx7.hpp: the C++ API of the KVX7 controller library, over its C exports only.
//
//   kvx7/catalogue.hpp   every setting and state once: name, export, family, target, access,
//                        value type, limits, backup, request codes
//   kvx7/values.hpp      values, their limits and the controller's decimal text
//   kvx7/error.hpp       kvx7::Error and the names of result numbers
//   kvx7/controller.hpp  kvx7::list(), kvx7::Controller
//
//   for (const kvx7::ControllerInfo& found : kvx7::list()) { ... }
//   kvx7::Controller controller = kvx7::Controller::bySerial("SIM00001");
//   controller.set("out-average-times", kvx7::kOut2, 3);
//   double span = controller.get<double>("out-span", kvx7::kOut1);
//   kvx7::Measurement now = controller.measure();
#ifndef KVX7_KVX7_HPP
#define KVX7_KVX7_HPP

#include "kvx7/catalogue.hpp"
#include "kvx7/controller.hpp"
#include "kvx7/error.hpp"
#include "kvx7/values.hpp"

#endif  // KVX7_KVX7_HPP
