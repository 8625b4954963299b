// The contract page waits for the runner's gesture (run_contract.py), since fullscreen needs one.
Module.noInitialRun = true;
