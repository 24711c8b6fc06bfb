// Every node class of the result tree.
#pragma once

#include "document/doc_benchmark.h"
#include "document/doc_metric.h"
#include "document/doc_node.h"
#include "document/doc_result.h"
#include "document/doc_section.h"
#include "document/doc_zephyrant.h"
