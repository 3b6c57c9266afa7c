// The development trace (--trace TOPICS FILE): lines "F TOPIC key=value ..."
// with F the frame number the frame loop counts. Topics are switched on by
// name; a line of a topic that is off costs one test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class TraceTopic : uint32_t { kProcess = 0, kSave, kCamera, kSound, kField, kObjects, kActors, kStatus, kPlayer, kHud, kAdhoc, kEnemies, kSpawns, kCount };

// The known names in a comma list ("process, save, camera, sound, field, objects, actors, status, player, hud, adhoc, enemies, spawns"), for the option's
// messages.
const char* TraceTopicNames();
// Switches on the topics of a comma list and writes to out (not owned); false
// with the first unknown name in *unknown. An empty list is unknown too.
// With out null only the names are checked. `name` is the file's for the
// one message a failed write gives (it also fails the run).
bool SetTraceTopics(const std::string& list, std::FILE* out, std::string* unknown, const std::string& name = "");
void ClearTrace();
bool TraceOn(TraceTopic topic);
void SetTraceFrame(uint32_t frame);
// One line: the frame, the topic's name, then the formatted key=value text.
void TraceLine(TraceTopic topic, const char* format, ...) __attribute__((format(printf, 2, 3)));
