console.log('PLIM-TEST ' + JSON.stringify({hello: typeof window.__PLIM_SHELL__}));
