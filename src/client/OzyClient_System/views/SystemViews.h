#pragma once
// The system module's operations, which the organizer registers at start-up.

// Registers, in category "系统" with Flag iOperationFlag_NoTree, the view operations
// "sys_script" ("脚本维护", image "script", access "10", order "C50", TSysViewScript) and
// "sys_report" ("打印设置", no image, access "101030", order "C51", TSysViewReport) with
// AppCore's operations.
void RegisterSystemOperations();
