#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The model check of the Linux wait protocol: Spin searches every state of
# each configuration of tests/platform/model/WaitProtocol.pml and must find
# no error, then must find each fault planted in the model (a check that
# the model still sees what it is there to see). About two minutes, two
# searches at a time (MODEL_JOBS), under 1.3 GB per search.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_apt_install spin gcc time
bash "$KELVO_ROOT/tests/platform/model/check_model.sh" "$KELVO_ROOT/build/model"
