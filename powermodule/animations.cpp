// The module's six animations on the main mesh (mesh 0): the airlock hatch, the four ion-engine
// arms, the arrays' push-out and swing, the wing rotation, the panels' unfolding and the end
// stage, which has no components.
//
// Each wing is one chain of components, each the child of the one before: the wing root turns
// about the module's y axis and carries everything else, the wing pushes out and swings its
// folded stack through 90 degrees, and the hinges unfold the panels one after the other.
//
// The transforms and their group lists are built once for the module, the first time a vessel is
// constructed, and live until the library is unloaded: the host keeps pointers to them.
#include "ppb.h"

#include <memory>
#include <vector>

using namespace ppb;

namespace {

const double kRadiansPerDegree = kFullTurn / 360;

// Animations in creation order, with their initial states.
enum Animation { Airlock, IonArm, Panel1, WingRotation, PanelExt, PanelEnd, kAnimationCount };
const double kInitialState[kAnimationCount] = {0, 0, 1, 0.5, 1, 1};

struct Component {
  Animation animation;
  double state0, state1;
  MGROUP_TRANSFORM* transform;
  int parent;  // index of an earlier component, or -1
};

struct ArmPivot {
  UINT group;
  VECTOR3 ref, axis;
  double degrees;
};
const ArmPivot kIonArms[4] = {
    {83, {{1.387, 1.29266, -3.21703}}, {{-0.7, 0.7, 0}}, -180},
    {82, {{1.387, -1.29266, -3.21703}}, {{-0.7, -0.7, 0}}, 180},
    {81, {{-1.387, -1.29266, -3.21703}}, {{0.7, -0.7, 0}}, -180},
    {84, {{-1.387, 1.29266, -3.21703}}, {{0.7, 0.7, 0}}, 180},
};

// Mesh groups of one wing; the -y wing mirrors the +y wing.
struct WingGroups {
  double side;  // +1 for the +y wing, -1 for the -y wing
  UINT root, pushOut, swing[2], firstHinge, endHinge;
};
const WingGroups kWings[2] = {{1, 112, 110, {113, 17}, 72, 16}, {-1, 111, 109, {108, 15}, 49, 14}};

// The 22 panel hinges between the first and the end hinge, numbered from the root; their
// groups count down from the one below the first hinge's.
const int kPanelHinges = 22;
const double kPanelHingeY[kPanelHinges] = {4.036715, 4.449,  4.857,  5.267,  5.677,  6.087,  6.498, 6.907,
                                           7.317,    7.728,  8.137,  8.548,  8.957,  9.367,  9.778, 10.187,
                                           10.598,   11.007, 11.417, 11.825, 12.237, 12.646};
// Hinge heights above the module's x-z plane: the first five alternate one way, the rest another.
double PanelHingeZ(int hinge) {
  const bool odd = hinge % 2 == 1;
  if (hinge <= 5) return odd ? 2.967 : 2.956;
  return odd ? 2.96685 : 2.955733;
}

class AnimationSet {
 public:
  AnimationSet();
  std::vector<Component> components;  // parents before children

 private:
  int Rotate(Animation a, double state0, double state1, std::vector<UINT> groups, VECTOR3 ref, VECTOR3 axis,
             double degrees, int parent = -1);
  int Translate(Animation a, double state0, double state1, std::vector<UINT> groups, VECTOR3 shift, int parent);
  int Add(Animation a, double state0, double state1, MGROUP_TRANSFORM* transform, int parent);
  UINT* Keep(const std::vector<UINT>& groups);

  std::vector<std::unique_ptr<MGROUP_TRANSFORM>> transforms;
  std::vector<std::unique_ptr<UINT[]>> groupLists;
};

UINT* AnimationSet::Keep(const std::vector<UINT>& groups) {
  groupLists.push_back(std::make_unique<UINT[]>(groups.size()));
  UINT* list = groupLists.back().get();
  for (size_t i = 0; i < groups.size(); ++i) list[i] = groups[i];
  return list;
}

int AnimationSet::Add(Animation a, double state0, double state1, MGROUP_TRANSFORM* transform, int parent) {
  transforms.emplace_back(transform);
  components.push_back(Component{a, state0, state1, transform, parent});
  return static_cast<int>(components.size()) - 1;
}

int AnimationSet::Rotate(Animation a, double state0, double state1, std::vector<UINT> groups, VECTOR3 ref,
                         VECTOR3 axis, double degrees, int parent) {
  const auto count = static_cast<UINT>(groups.size());
  return Add(a, state0, state1,
             new MGROUP_ROTATE(0, Keep(groups), count, ref, axis, static_cast<float>(degrees * kRadiansPerDegree)),
             parent);
}

int AnimationSet::Translate(Animation a, double state0, double state1, std::vector<UINT> groups, VECTOR3 shift,
                            int parent) {
  const auto count = static_cast<UINT>(groups.size());
  return Add(a, state0, state1, new MGROUP_TRANSLATE(0, Keep(groups), count, shift), parent);
}

AnimationSet::AnimationSet() {
  Rotate(Airlock, 0, 1, {87}, _V(-0.917, 1.359, 4.510705), _V(0, 0, 1), -130);
  for (const ArmPivot& arm : kIonArms) Rotate(IonArm, 0, 1, {arm.group}, arm.ref, arm.axis, arm.degrees);

  const VECTOR3 xAxis = _V(1, 0, 0);
  for (const WingGroups& wing : kWings) {
    const double s = wing.side;
    const int root = Rotate(WingRotation, 0, 1, {wing.root}, _V(0, 0, 2.734), _V(0, 1, 0), -360);
    const int pushOut = Translate(Panel1, 0, 0.5, {wing.pushOut}, _V(0, s, 0), root);
    const int swing = Rotate(Panel1, 0.5, 1, {wing.swing[0], wing.swing[1]}, _V(0, s * 3.270634, 2.736911), xAxis,
                             -90 * s, pushOut);
    int hinge = Rotate(PanelExt, 0, 1, {wing.firstHinge}, _V(0, s * 3.626556, 2.956596), xAxis, 90 * s, swing);
    for (int k = 1; k <= kPanelHinges; ++k) {
      const double degrees = (k % 2 == 1 ? -180 : 180) * s;
      hinge = Rotate(PanelExt, 0, 1, {wing.firstHinge - k}, _V(0, s * kPanelHingeY[k - 1], PanelHingeZ(k)), xAxis,
                     degrees, hinge);
    }
    Rotate(PanelExt, 0, 1, {wing.endHinge}, _V(0, s * 12.84, 2.74), xAxis, -90 * s, hinge);
  }
}

const AnimationSet& SharedAnimationSet() {
  static const AnimationSet set;
  return set;
}

}  // namespace

void PPB::DefineAnimations() {
  UINT* const ids[kAnimationCount] = {&animAirlock,      &animIonArm,   &animPanel1,
                                      &animWingRotation, &animPanelExt, &animPanelEnd};
  for (int a = 0; a < kAnimationCount; ++a) *ids[a] = CreateAnimation(kInitialState[a]);

  const std::vector<Component>& components = SharedAnimationSet().components;
  std::vector<ANIMATIONCOMPONENT_HANDLE> handles(components.size());
  for (size_t i = 0; i < components.size(); ++i) {
    const Component& c = components[i];
    handles[i] = AddAnimationComponent(*ids[c.animation], c.state0, c.state1, c.transform,
                                       c.parent < 0 ? nullptr : handles[static_cast<size_t>(c.parent)]);
  }
}
